#pragma once
#include "core/Session.h"

#pragma once
#include "Session.h"

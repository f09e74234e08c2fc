#pragma once
#include "platform/Prompts.h"

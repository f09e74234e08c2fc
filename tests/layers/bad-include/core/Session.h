#pragma once
#include "Prompts.h"

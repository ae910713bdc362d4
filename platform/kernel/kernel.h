#pragma once
// The kernel services of the platform layer in one include.

#include "platform/kernel/clock.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/file_system.h"
#include "platform/kernel/files.h"
#include "platform/kernel/folders.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/mapping.h"
#include "platform/kernel/resources.h"

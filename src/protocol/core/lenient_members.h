#pragma once

#include "protocol/core/members.h"

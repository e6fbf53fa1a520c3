#include "frames/user_frame_source.h"

#include "frames/main_frame_source.h"

#include "app/ui/frames/main_frame_source.h"

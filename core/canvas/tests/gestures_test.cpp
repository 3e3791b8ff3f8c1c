#include "canvas/gestures.h"

#include <gtest/gtest.h>

#include "canvas/wire_route.h"

#include <gtest/gtest.h>

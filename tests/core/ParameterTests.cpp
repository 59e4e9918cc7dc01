#include <gtest/gtest.h>

#include "core/TalvenEQAudioProcessor.h"

TEST (Smoke, builds) { TalvenEQAudioProcessor p; EXPECT_EQ (p.getParameters().size(), 20); }

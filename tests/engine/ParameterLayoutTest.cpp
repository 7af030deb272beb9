#include "engine/CaldrinAudioProcessor.h"
#include "engine/ParameterLayout.h"

#include <gtest/gtest.h>

TEST (ParameterLayout, HasThirtySixParameters)
{
    CaldrinAudioProcessor processor;
    EXPECT_EQ (processor.getParameters().size(), 36);
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Helpers for tests that put real windows, menus and prompts on a display.

// Whether an X display answers this process. JUCE connects to DISPLAY, or to ":0" when it is
// unset, so the variable alone does not tell.
inline bool haveDisplay()
{
    return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

inline void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs the message loop until the condition holds or two seconds have passed.
template <typename Condition>
bool runUntil (Condition condition)
{
    for (int i = 0; i < 200 && ! condition(); ++i)
        runMessageLoop (10);

    return condition();
}

// The message windows that are open now, in the order they were opened.
inline std::vector<juce::AlertWindow*> openPrompts()
{
    std::vector<juce::AlertWindow*> prompts;
    auto& modal = *juce::ModalComponentManager::getInstance();

    for (int i = modal.getNumModalComponents(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
            prompts.push_back (window);

    return prompts;
}

/*
 * Opens each of the editor's three static message windows, pictures it and closes it, but only
 * when the desktop reports a display. writePrompt finds the window as whatever component is
 * currently modal. Each show function must therefore leave its window modal when it returns.
 */
#include "snapshots/Snapshots.h"

#include "editor/CaldrinAudioProcessorEditor.h"

#include <iostream>
#include <stdexcept>

namespace
{
juce::AlertWindow* openPrompt()
{
    // Null when nothing is modal or the modal component is not an AlertWindow.
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

// Shows one of the editor's message windows, pictures it and dismisses it again.
void writePrompt (void (*show)(), const juce::File& folder, const juce::String& fileName)
{
    show();
    auto* window = openPrompt();

    if (window == nullptr)
        throw std::runtime_error ("no window for " + fileName.toStdString());

    // A SafePointer becomes null once the window is deleted, which is what the loop below waits
    // for.
    const juce::Component::SafePointer<juce::Component> alive (window);
    writePng (renderComponent (*window), folder, fileName);

    window->exitModalState (0);

    // Pumps the message loop for up to 200 x 10 ms, about 2 s, until the window is gone. Without
    // this, the next prompt's modal lookup could still find this one.
    for (int i = 0; i < 200 && alive != nullptr; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
} // namespace

SONIVERA_SNAPSHOTS (firstRunPrompts)
{
    // The prompts are real desktop windows.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::cout << "firstRunPrompts: no display answers, no pictures of the prompts\n";
        return;
    }

    writePrompt (&CaldrinAudioProcessorEditor::showTour, folder, "prompt-tour");
    writePrompt (&CaldrinAudioProcessorEditor::showDonationPrompt, folder, "prompt-donation");
    writePrompt (&CaldrinAudioProcessorEditor::showAboutBox, folder, "prompt-about");
}

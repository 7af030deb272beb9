#pragma once

#include "editor/EditorPalette.h"

// Sets the editor's process-wide theme flag for a test and puts the previous value back after it.
struct ThemeScope
{
    explicit ThemeScope (bool light) : previous (lightThemeActive) { lightThemeActive = light; }
    ~ThemeScope() { lightThemeActive = previous; }

    ThemeScope (const ThemeScope&) = delete;
    ThemeScope& operator= (const ThemeScope&) = delete;

    bool previous;
};

#pragma once

// The maker's web site. The footer link shows the domain and opens the address; the manual and
// donation pages are paths on the same address. A reserved example domain until a real one exists.
namespace MakerSite
{
inline constexpr const char* companyName = "Orvel Audio Labs";
inline constexpr const char* domain = "orvel-audio-labs.example";
inline constexpr const char* address = "https://orvel-audio-labs.example";
} // namespace MakerSite

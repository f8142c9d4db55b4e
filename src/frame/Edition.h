#pragma once
// The host version this build serves (11, 10 or 8), set by the build for each deliverable, and the
// features that follow from it. Small differences test these with if constexpr; whole replacements live in
// per-edition source folders (ed8/, ed10/, ed11/, edition8/).
#ifndef MENDPANE_EDITION
#error "MENDPANE_EDITION must be defined by the build (11, 10 or 8)"
#endif

namespace edition {
inline constexpr int kVersion = MENDPANE_EDITION;
inline constexpr bool kIs11 = kVersion == 11;
inline constexpr bool kIs10 = kVersion == 10;
inline constexpr bool kIs8 = kVersion == 8;
// Edition 8 has no scenario-file version control, no page style/children interfaces and an add-in class.
inline constexpr bool kHasVersionControl = !kIs8;
inline constexpr bool kHasPageStyle = !kIs8;
inline constexpr bool kHasAddin = kIs8;
} // namespace edition

#pragma once
// The stored state of the host's regular-expression editor control in the edition-11 templates, as an entry
// of a template's initialisation data (DLGINIT): the control id, message 0x376, the byte count, then the
// editor's property set, a 32-bit count and each name and value as UTF-16 text ended by one NUL (the layout
// host/wizardhost/RegexpEditor.h describes). size is the control's own size in pixels, L"width, height\0"
// with seven characters before the NUL, which makes every such entry 294 bytes long.
#define REGEXP_EDITOR_STATE(id, size)                                                                      \
    id, 0x376, 294L,                                                                                       \
    9L,                                                                                                    \
    L"Name\0", L"SmartRegexpEditor\0",                                                                     \
    L"TabIndex\0", L"0\0",                                                                                 \
    L"RegularExpression\0", L"\0",                                                                         \
    L"ShowNewline\0", L"True\0",                                                                           \
    L"Multiline\0", L"False\0",                                                                            \
    L"Size\0", size,                                                                                       \
    L"Enabled\0", L"True\0",                                                                               \
    L"Location\0", L"0, 0\0",                                                                              \
    L"ShowEvaluator\0", L"True\0"

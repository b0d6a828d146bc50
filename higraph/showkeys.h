// The function-key label bar along the bottom ten rows.
#pragma once

// pKeys: ten labels, F1 first, null for a key without label.
void ShowFKeys(const char* const* pKeys);

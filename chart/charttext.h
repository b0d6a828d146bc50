// Texts for the chart's pictures.
#pragma once
#include <string>

// `s` as text that can be drawn and put into XML: well-formed UTF-8 stays, each piece that
// is not becomes one U+FFFD (as the JSON export's file name does), and so does each control
// character and each character that XML does not allow.
std::string DrawableText(const std::string& s);
// Text for XML character data: &, < and > escaped.
std::string XmlText(const std::string& s);

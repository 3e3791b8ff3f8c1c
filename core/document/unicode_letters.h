// Unicode letter and digit classification, enough for file names made from project names.
#pragma once

namespace tarvel {

// True for letters of any script (categories Lu, Ll, Lt, Lm, Lo) and decimal digits (Nd).
bool isLetterOrDigit(char32_t c);

}  // namespace tarvel

#pragma once

#include <QString>

// The fonts compiled into the program as resources (":/fonts/"); registered with
// the font database on first use, never fetched at run time.
namespace BundledFonts {

// The family name of the Outfit font in its regular style; empty when it could not
// be registered.
QString outfitFamily();

} // namespace BundledFonts

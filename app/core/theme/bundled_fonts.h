#pragma once

#include <QString>

// The fonts compiled into the program as resources (":/fonts/"); registered with
// the font database on first use, never fetched at run time.
namespace BundledFonts {

// The family name of the Outfit font in its regular style; empty when it could not
// be registered. Registered, it falls back to an installed family that has the
// whole Arabic script, Urdu's letters included, for text it has no letters for.
QString outfitFamily();

// Registers the font compiled in at `resourcePath` and answers its id, -1 when it
// could not be. The font database reads the resource's bytes where they are
// compiled in (the font resources are stored uncompressed), so no copy of the
// font is made on the heap. A font the system also has under the same family
// (Debian's icon font, also installed in compressed web formats) is drawn from
// the compiled-in copy.
int addFromResource(const QString& resourcePath);

} // namespace BundledFonts

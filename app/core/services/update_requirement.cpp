/*
 * Maps an UpdateRequirement to its fixed text through a switch; a value outside the three
 * enumerators yields a null QString.
 */
#include "core/services/update_requirement.h"

QString toString(UpdateRequirement requirement)
{
    switch (requirement) {
    case UpdateRequirement::none:
        return QStringLiteral("UpdateRequirement.none");
    case UpdateRequirement::optional:
        return QStringLiteral("UpdateRequirement.optional");
    case UpdateRequirement::mandatory:
        return QStringLiteral("UpdateRequirement.mandatory");
    }
    return {};
}

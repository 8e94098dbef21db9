#pragma once

#include <QString>

// What the version policy asks of the running register.
enum class UpdateRequirement { none, optional, mandatory };

// "UpdateRequirement.<name>".
QString toString(UpdateRequirement requirement);

/*
 * Passes the parent to QObject, whose ownership rules then apply.
 */
#include "core/state/notifier_base.h"

NotifierBase::NotifierBase(QObject* parent)
    : QObject(parent)
{
}

#pragma once

#include <QObject>
#include <QPointer>

// Points a model's `held` source at `source`: the connection of the source's `changed` signal to `onChanged` of
// `receiver` moves from the old source to the new one. Returns false, doing nothing, when `held` already is `source`.
template <typename Source, typename Signal, typename Receiver, typename Slot>
bool bindSource(QPointer<Source> &held, Source *source, Signal changed, Receiver *receiver, Slot onChanged)
{
    if (source == held)
        return false;
    if (held)
        QObject::disconnect(held, nullptr, receiver, nullptr);
    held = source;
    if (held)
        QObject::connect(held, changed, receiver, onChanged);
    return true;
}

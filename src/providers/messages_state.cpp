#include "providers/messages_state.h"

MessagesState MessagesState::bumped(QStringList dirtyTopics, bool structuralChange) const
{
    return MessagesState{records, byTopic, keptPaths, revision + 1, std::move(dirtyTopics), structuralChange};
}

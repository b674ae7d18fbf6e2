#pragma once

#include <QCoro/QCoroTask>

// Runs a task to its end in a nested event loop and rethrows its failure (QCoro::waitFor never returns
// when the awaited task throws).
void waitForTask(QCoro::Task<void> task);

// What Save, Save As and Convert decide for a document: the questions in their order and what is
// written, without any window or file.
#include "workspace/document/save_decision.h"

#include <gtest/gtest.h>

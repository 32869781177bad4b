#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

#include "ui/model/list_edit.h"
#include "ui/model/resource_list.h"

class QUndoStack;

namespace veldrin {

// Undo and redo for the window's list. The window edits the list as it
// always has and then says so (Record); the history compares the list with
// the one it last saw and keeps the difference as one step. Undo and redo
// put the list back exactly (entries, order, names, own encodings, column
// switches) and tell the window what came and went, for its facts and rows.
class ListHistory : public QObject {
    Q_OBJECT

public:
    using AppliedHandler = std::function<void(const ListEdit::Applied&)>;

    ListHistory(ResourceList& pList, QObject* pParent);
    // The stack says it is clean again as it goes; no one may hear it then.
    ~ListHistory() override;
    ListHistory(const ListHistory&) = delete;
    ListHistory& operator=(const ListHistory&) = delete;

    QUndoStack& Stack() { return *m_stack; }
    void SetAppliedHandler(AppliedHandler pHandler) { m_applied = std::move(pHandler); }

    // After an edit of the list: one step named pText, when anything changed.
    void Record(const QString& pText);
    // The list was replaced as a whole (a list file opened): nothing before it
    // can be undone, and the list as it stands is the one saved.
    void Reset();

private:
    friend class ListCommand;
    void Applied(const ListEdit::Applied& pApplied);
    void Remember();

    ResourceList& m_list;
    QUndoStack* m_stack;
    AppliedHandler m_applied;
    std::vector<ResourceItem> m_seen;  // the list as it stood after the last step
    std::vector<bool> m_seenSwitches;
};

}  // namespace veldrin

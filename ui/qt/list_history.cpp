#include "ui/qt/list_history.h"

#include <QUndoCommand>
#include <QUndoStack>

#include <utility>

namespace veldrin {

// One edit of the list. The stack does a command as it is pushed; this one
// was done already, by the window, and is only redone after an undo.
class ListCommand : public QUndoCommand {
public:
    ListCommand(ListHistory& pHistory, ListEdit pEdit, const QString& pText)
        : QUndoCommand(pText), m_history(pHistory), m_edit(std::move(pEdit)) {}

    void undo() override { m_history.Applied(m_edit.Undo(m_history.m_list)); }
    void redo() override {
        if (m_bDone) {
            m_bDone = false;
            return;
        }
        m_history.Applied(m_edit.Redo(m_history.m_list));
    }

private:
    ListHistory& m_history;
    ListEdit m_edit;
    bool m_bDone = true;
};

namespace {

// Steps kept: each holds only what its edit changed, but a removal of a long
// list holds all of it.
constexpr int kUndoLimit = 100;

}  // namespace

ListHistory::ListHistory(ResourceList& pList, QObject* pParent)
    : QObject(pParent), m_list(pList), m_stack(new QUndoStack(this)) {
    m_stack->setUndoLimit(kUndoLimit);
    Remember();
}

ListHistory::~ListHistory() { m_stack->blockSignals(true); }

void ListHistory::Record(const QString& pText) {
    ListEdit edit(m_seen, m_seenSwitches, m_list);
    if (edit.Empty()) {
        return;
    }
    m_stack->push(new ListCommand(*this, std::move(edit), pText));  // the stack owns it
    Remember();
}

void ListHistory::Reset() {
    m_stack->clear();
    m_stack->setClean();
    Remember();
}

void ListHistory::Applied(const ListEdit::Applied& pApplied) {
    Remember();
    if (m_applied) {
        m_applied(pApplied);
    }
}

void ListHistory::Remember() {
    m_seen = m_list.Items();
    m_seenSwitches = m_list.ColumnSwitches();
}

}  // namespace veldrin

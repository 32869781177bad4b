#pragma once

#include <QList>
#include <QMenu>

#include <optional>

#include "conversion/conversion.h"  // Encoding

class QAction;
class QActionGroup;

namespace veldrin {

// The context menu of the list's rows: the row actions the window owns
// (rename, remove, move, show in folder) and the encodings, "Use default"
// first, with the rows' own one checked.
class RowMenu : public QMenu {
    Q_OBJECT

public:
    // pRowActions: shown first, in order; a null entry is a separator.
    RowMenu(const QList<QAction*>& pRowActions, QWidget* pParent = nullptr);

    // The encoding the rows the menu is about share: none of their own
    // (std::nullopt), one of their own; pMixed when they differ (nothing is
    // checked then).
    void CheckEncoding(std::optional<Encoding> pOwn, bool pMixed);

signals:
    // std::nullopt: back to the window's encoding.
    void EncodingChosen(std::optional<Encoding> pEncoding);

private:
    QActionGroup* m_group;
    QAction* m_useDefault;
    QList<QAction*> m_encodings;  // in the order of kEncodings
};

}  // namespace veldrin

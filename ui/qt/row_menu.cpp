/*
 * Builds a context menu with the caller's row actions on top, then a checkable group of "Use
 * default" followed by one entry per value of kEncodings. Each checkable entry's triggered signal
 * becomes EncodingChosen, with std::nullopt for "Use default". CheckEncoding mirrors the rows'
 * current state back onto those entries, relying on m_encodings being filled in kEncodings order.
 */
#include "ui/qt/row_menu.h"

#include <QActionGroup>

#include <cstddef>

#include "ui/model/resource_list.h"  // EncodingName

namespace veldrin {

RowMenu::RowMenu(const QList<QAction*>& pRowActions, QWidget* pParent) : QMenu(pParent) {
    setObjectName(QStringLiteral("encodingMenu"));
    for (QAction* action : pRowActions) {
        if (action == nullptr) {
            addSeparator();
        } else {
            addAction(action);
        }
    }
    // The separator is added only when row actions exist, so an empty list starts the menu at "Use
    // default".
    if (!pRowActions.isEmpty()) {
        addSeparator();
    }
    m_group = new QActionGroup(this);
    // ExclusiveOptional lets the group hold no checked entry at all, which CheckEncoding relies on
    // for mixed rows.
    m_group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);  // rows that differ: none
    m_useDefault = addAction(QStringLiteral("Use default"));
    m_useDefault->setObjectName(QStringLiteral("encodingDefaultAction"));
    m_useDefault->setCheckable(true);
    m_group->addAction(m_useDefault);
    connect(m_useDefault, &QAction::triggered, this, [this] { emit EncodingChosen(std::nullopt); });
    addSeparator();
    for (const Encoding encoding : kEncodings) {
        const QString name = QString::fromLatin1(EncodingName(encoding));
        QAction* action = addAction(name);
        action->setObjectName(QStringLiteral("encoding%1Action").arg(name));
        action->setCheckable(true);
        m_group->addAction(action);
        m_encodings.push_back(action);
        connect(action, &QAction::triggered, this, [this, encoding] { emit EncodingChosen(encoding); });
    }
}

void RowMenu::CheckEncoding(std::optional<Encoding> pOwn, bool pMixed) {
    // Every entry is unchecked first, so a mixed selection returns with nothing checked and a new
    // choice never leaves an old check behind.
    for (QAction* action : m_group->actions()) {
        action->setChecked(false);
    }
    if (pMixed) {
        return;
    }
    if (!pOwn) {
        m_useDefault->setChecked(true);
        return;
    }
    // Index i maps to m_encodings[i] because the constructor appended entries in kEncodings order;
    // an encoding absent from kEncodings leaves nothing checked.
    for (std::size_t i = 0; i < kEncodings.size(); ++i) {
        if (kEncodings[i] == *pOwn) {
            m_encodings[static_cast<qsizetype>(i)]->setChecked(true);
        }
    }
}

}  // namespace veldrin

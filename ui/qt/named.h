#pragma once

#include <QObject>
#include <QString>

namespace veldrin {

// pObject with its object name: the name tests and screenshots find it by.
template <typename T>
T* Named(T* pObject, const char* pName) {
    pObject->setObjectName(QString::fromLatin1(pName));
    return pObject;
}

}  // namespace veldrin

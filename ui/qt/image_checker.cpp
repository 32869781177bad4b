#include "ui/qt/image_checker.h"

#include <QMetaObject>

#include <utility>

#include "conversion/image_check.h"

namespace veldrin {

ImageChecker::ImageChecker(Verdict pVerdict, QObject* pParent) : QObject(pParent), m_verdict(std::move(pVerdict)) {
    // Reading a few bytes is no work for a core; two threads keep a slow disk
    // from serialising everything behind one file.
    m_pool.setMaxThreadCount(2);
}

ImageChecker::~ImageChecker() {
    m_pool.clear();
    m_pool.waitForDone();
}

void ImageChecker::Check(const std::filesystem::path& pFile) {
    ++m_iPending;
    m_pool.start([this, pFile] {
        std::string problem = ImageProblem(pFile);
        // Queued to this object: dropped by Qt if it is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, pFile, problem = std::move(problem)] {
                --m_iPending;
                m_verdict(pFile, problem);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace veldrin

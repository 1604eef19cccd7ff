#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "link/observer.h"

namespace tarvel::pages {

// Carries the engine's reports from the thread that runs it to the user-interface thread.
// Each report becomes a signal; receivers connect with a queued connection, so widgets
// are only ever touched by their own thread and the engine never waits for the screen.
class QueuedObserver final : public QObject, public EngineObserver {
    Q_OBJECT
  public:
    using QObject::QObject;

    void onStatus(const std::string& text) override { emit status(QString::fromStdString(text)); }
    void onProgress(int position, int maximum) override { emit progress(position, maximum); }

    // Hands each report to `receiver`'s thread, to the handler given.
    void deliverStatus(QObject* receiver, std::function<void(const QString&)> handler) {
        connect(this, &QueuedObserver::status, receiver, std::move(handler), Qt::QueuedConnection);
    }
    void deliverProgress(QObject* receiver, std::function<void(int, int)> handler) {
        connect(this, &QueuedObserver::progress, receiver, std::move(handler),
                Qt::QueuedConnection);
    }

  signals:
    void status(const QString& text);
    void progress(int position, int maximum);
};

}  // namespace tarvel::pages

// Driving the toolkit's modal windows from a QtTest case: a modal window
// blocks the call that shows it, so the test acts on it from a timer of the
// window's own event loop, the way a user would, once it is up.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tavro::test {

// Waits (in the event loop) for the active modal window to be a W (of that
// object name, when one is given), then hands it to act. If none comes up in
// time, the case fails and any modal window is rejected, so that the blocked
// call returns.
template <typename W>
void whenModal(
    std::function<void(W*)> act, const QString& objectName = QString(), int timeoutMs = 10000)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act, objectName, timeoutMs] {
        if (auto* window = qobject_cast<W*>(QApplication::activeModalWidget())) {
            // Acts once the window has the keyboard, as a user would.
            if (window->isVisible() && window->isActiveWindow()
                && (objectName.isEmpty() || window->objectName() == objectName)) {
                timer->stop();
                timer->deleteLater();
                delete clock;
                act(window);
                // A failed check, or a key that did not reach the window,
                // leaves it up: take it down, so that the call it blocks
                // returns and the next case can run.
                if (QTest::currentTestFailed() && window->isVisible())
                    if (auto* dialog = qobject_cast<QDialog*>(window))
                        dialog->reject();
                QPointer<W> left(window);
                QTimer::singleShot(5000, [left] {
                    if (!left || !left->isVisible())
                        return;
                    QTest::qFail(
                        "the window stayed open after the test acted on it", __FILE__, __LINE__);
                    if (auto* dialog = qobject_cast<QDialog*>(left.data()))
                        dialog->reject();
                });
                return;
            }
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            delete clock;
            QTest::qFail("the expected modal window did not come up", __FILE__, __LINE__);
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        }
    });
    timer->start(10);
}

// With TAVRO_SHOT_DIR set, saves what the widget shows as NAME.png there.
inline void saveShot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("TAVRO_SHOT_DIR");
    if (dir.isEmpty() || !widget)
        return;
    QDir().mkpath(dir);
    QApplication::processEvents();
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The top-level widget of that object name, or nullptr.
inline QWidget* topLevel(const char* objectName)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(objectName))
            return w;
    return nullptr;
}

} // namespace tavro::test

/*
 * Turns Qt's asynchronous request into one blocking call: HttpGet starts the request, then runs a
 * local event loop until the reply finishes or a single-shot timer fires. Body pieces reach the
 * receiver from inside that loop, and whatever is left is drained after it, before the status
 * decides the answer.
 */
#include "platform/ui/desktop/Http.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace ui {

bool HttpGet(const THttpRequest& request, const THttpReceiver& receive) {
    QNetworkAccessManager manager;
    QNetworkRequest networkRequest(QUrl(QString::fromStdString(request.url)));
    if (!request.userAgent.empty())
        networkRequest.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(request.userAgent));
    // A redirect would take another round trip the time-out does not expect; the site serves directly.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    // Declared after the manager, so the reply is deleted first; the manager is its parent and
    // would otherwise delete it a second time.
    std::unique_ptr<QNetworkReply> reply(manager.get(networkRequest));

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    bool timedOut = false;
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray piece = reply->readAll();
        if (receive && !piece.isEmpty()) receive(std::string_view(piece.constData(), piece.size()));
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(request.timeoutMs);
    // User input stays queued while the loop runs, so a click cannot re-enter the caller.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (timedOut) {
        reply->abort();
        return false;
    }
    const QByteArray rest = reply->readAll();
    if (receive && !rest.isEmpty()) receive(std::string_view(rest.constData(), rest.size()));
    // Without an HTTP status toInt gives 0, which fails the range check; so does an unfollowed
    // redirect such as 302.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
}

} // namespace ui

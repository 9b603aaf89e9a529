/*
 * Starts an HTTP or HTTPS GET and later hands an HttpResult to a callback. HttpGet creates an
 * HttpGetJob as a child of owner; the job sets the proxy, headers, redirect rule, timeouts and
 * optional CA file, then gathers the body as it arrives. A bad address or CA file, a timeout, a
 * body over the limit and the reply's own end all go through Finish, which runs once and posts the
 * callback to the event loop, then deletes the job.
 */
#include "platform/http/HttpGet.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace orvane::platform {
namespace {

// One request in flight: owns its manager, reply and timer, and deletes itself (or is
// deleted with its owner) once it is over.
class HttpGetJob : public QObject {
 public:
  HttpGetJob(QObject* owner, const HttpRequest& request, std::function<void(HttpResult)> done)
      : QObject(owner), maxBody_(request.maxBodyBytes), done_(std::move(done)) {
    // Without a proxy in the request, NoProxy is set explicitly, so no system or application-wide
    // proxy is used.
    if (request.proxy)
      manager_.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QString::fromStdString(request.proxy->host),
                                      static_cast<quint16>(request.proxy->port)));
    else
      manager_.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));

    // StrictMode rejects addresses with invalid characters instead of repairing them.
    const QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
      // Finish posts the answer, so even this early failure reaches done only after HttpGet has
      // returned.
      Finish(false, "not an http or https address");
      return;
    }
    QNetworkRequest get(url);
    for (const auto& [name, value] : request.headers)
      get.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    get.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Redirects are followed, but never from https to http.
    get.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // This aborts after timeoutMs without any data; timer_ below also limits the request's total
    // time to timeoutMs.
    get.setTransferTimeout(request.timeoutMs);
    if (!request.caFile.empty()) {
      QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
      const QList<QSslCertificate> authorities = QSslCertificate::fromPath(QString::fromStdString(request.caFile));
      if (authorities.isEmpty()) {
        Finish(false, "no certificate in the CA file");
        return;
      }
      // The CA file's certificates replace the default authorities, so only they are trusted.
      ssl.setCaCertificates(authorities);
      ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
      get.setSslConfiguration(ssl);
    }

    reply_ = manager_.get(get);
    connect(reply_, &QNetworkReply::readyRead, this, &HttpGetJob::ReadSome);
    connect(reply_, &QNetworkReply::finished, this, &HttpGetJob::Finished);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { Abort("timed out"); });
    timer_.start(request.timeoutMs);
  }

  ~HttpGetJob() override {
    if (reply_) {
      // Disconnecting first keeps the abort's finished signal from calling into a job being
      // destroyed.
      reply_->disconnect(this);
      reply_->abort();
    }
  }

 private:
  void ReadSome() {
    if (!reply_) return;
    body_ += reply_->readAll().toStdString();
    // The check comes after appending: with a limit of 1000 and chunks of 600 bytes, the second
    // chunk brings the body to 1200 and aborts.
    if (body_.size() > maxBody_) Abort("body too long");
  }

  void Finished() {
    if (!reply_) return;
    ReadSome();
    // The ReadSome call above may have aborted and cleared reply_.
    if (!reply_) return;
    status_ = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Any status outside 200–299 counts as a failure, even when the transfer itself worked.
    const bool ok = reply_->error() == QNetworkReply::NoError && status_ >= 200 && status_ < 300;
    const std::string error = ok ? std::string() : reply_->errorString().toStdString();
    Finish(ok, error);
  }

  void Abort(const std::string& why) {
    if (reply_) {
      reply_->disconnect(this);
      reply_->abort();
    }
    Finish(false, why);
  }

  // Answers once, on the event loop, and then goes away.
  void Finish(bool ok, const std::string& error) {
    if (finished_) return;
    finished_ = true;
    timer_.stop();
    if (reply_) {
      reply_->disconnect(this);
      reply_->deleteLater();
      reply_ = nullptr;
    }
    HttpResult result{ok, status_, ok ? std::move(body_) : std::string(), error};
    // With this as the context, the call is dropped if the job is deleted first; done is moved out
    // before deleteLater, which only takes effect after the callback has returned.
    QTimer::singleShot(0, this, [this, result = std::move(result)]() mutable {
      auto done = std::move(done_);
      deleteLater();
      if (done) done(std::move(result));
    });
  }

  QNetworkAccessManager manager_;
  QNetworkReply* reply_ = nullptr;
  QTimer timer_;
  std::size_t maxBody_;
  std::function<void(HttpResult)> done_;
  std::string body_;
  int status_ = 0;
  bool finished_ = false;
};

}  // namespace

void HttpGet(QObject* owner, const HttpRequest& request, std::function<void(HttpResult)> done) {
  new HttpGetJob(owner, request, std::move(done));
}

}  // namespace orvane::platform

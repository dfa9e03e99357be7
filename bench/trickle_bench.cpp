// A tagging request against a server that never finishes its reply although data keeps
// coming (one byte every half second, or "100 Continue" every half second): how long until
// the request ends, and with which status. Run by hand:
//   build/bench/trickle_bench trickle|continue [give up after seconds] [limit in seconds]
// (default: give up after 60 s; the component's own limit on a whole request)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cloudai/cloudai.h"
#include "tests/support/loopback_server.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool continues = argc > 1 && std::strcmp(argv[1], "continue") == 0;
    const int giveUpSeconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const int limitSeconds = argc > 3 ? std::atoi(argv[3]) : -1;
    constexpr int kIntervalMs = 500;

    LoopbackServer server;
    server.queue(continues ? LoopbackServer::Reply::continuedForever(kIntervalMs)
                           : LoopbackServer::Reply::trickled(kIntervalMs));
    cloudai::setBaseAddressForTests(server.base());

    QTemporaryDir dir;
    const QString image = dir.filePath("upload.jpg");
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || file.write("\xff\xd8\xff\xe0 jpeg") < 0) return 1;
    file.close();

    cloudai::CloudAI ai;
    ai.setGeminiKey("bench-key");
    ai.addFile(image);
    ai.setContextText("Describe the picture.");
    if (limitSeconds >= 0) ai.setTotalTimeout(limitSeconds * 1000);

    QElapsedTimer timer;
    int status = -1;
    QObject::connect(&ai, &cloudai::CloudAI::requestComplete, &app,
                     [&](const cloudai::RequestResult& result) {
                         status = result.responseCode;
                         app.quit();
                     });
    QTimer::singleShot(giveUpSeconds * 1000, &app, [&] { app.quit(); });
    timer.start();
    ai.execute();
    app.exec();

    if (status < 0)
        std::printf("%s every %d ms: still running after %.1f s\n",
                    continues ? "100 Continue" : "one byte", kIntervalMs, timer.elapsed() / 1000.0);
    else
        std::printf("%s every %d ms: ended after %.1f s with status %d\n",
                    continues ? "100 Continue" : "one byte", kIntervalMs, timer.elapsed() / 1000.0,
                    status);
    return 0;
}

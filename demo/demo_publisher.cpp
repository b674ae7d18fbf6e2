// Demo traffic for a local broker: what a small building-automation site might send. Sensor readings as
// JSON on a few hundred topics at a few hundred messages per second, retained device status, one binary
// topic, one multi-line text topic and an occasional burst. Runs until it is stopped (SIGINT / SIGTERM).
//
//   torvik-demo-publisher [--host 127.0.0.1] [--port 1883] [--rate 300]
#include <mqtt/async_client.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<bool> g_stop{false};

void requestStop(int)
{
    g_stop = true;
}

struct Options {
    std::string host = "127.0.0.1";
    int port = 1883;
    int rate = 300; // sensor readings per second
};

bool parseOptions(int argc, char *argv[], Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 < argc && arg == "--host")
            options.host = argv[++i];
        else if (i + 1 < argc && arg == "--port")
            options.port = std::atoi(argv[++i]);
        else if (i + 1 < argc && arg == "--rate")
            options.rate = std::max(1, std::atoi(argv[++i]));
        else
            return false;
    }
    return options.port > 0 && options.port < 65536;
}

// One sensor: where it is, what it measures, and its current value drifting around a base.
struct Sensor {
    std::string topic;
    std::string kind;
    std::string unit;
    double value;
    double step;
    int battery;
};

std::vector<Sensor> makeSensors(std::mt19937 &random)
{
    struct Kind {
        const char *name, *unit;
        double base, spread, step;
    };
    const Kind kinds[] = {
        {"temperature", "°C", 21.5, 3, 0.1}, {"humidity", "%", 45, 10, 0.5}, {"co2", "ppm", 600, 200, 8},
        {"illuminance", "lx", 320, 200, 12},  {"power", "W", 150, 120, 5},
    };
    const char *sites[] = {"north", "harbour", "campus"};
    std::uniform_real_distribution<double> unit(-1, 1);
    std::vector<Sensor> sensors;
    for (const char *site : sites)
        for (int building = 1; building <= 2; ++building)
            for (int floor = 0; floor < 4; ++floor)
                for (int room = 1; room <= 3; ++room)
                    for (const Kind &kind : kinds) {
                        const std::string topic = std::string("demo/") + site + "/building-" +
                                                  std::to_string(building) + "/floor-" + std::to_string(floor) +
                                                  "/room-" + std::to_string(floor * 100 + room) + "/" + kind.name;
                        sensors.push_back({topic, kind.name, kind.unit, kind.base + unit(random) * kind.spread,
                                           kind.step, 60 + static_cast<int>(random() % 40)});
                    }
    return sensors; // 3 sites × 2 buildings × 4 floors × 3 rooms × 5 kinds = 360 topics
}

std::string isoNow()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", std::gmtime(&seconds));
    char full[48];
    std::snprintf(full, sizeof full, "%s.%03dZ", text, static_cast<int>(millis));
    return full;
}

std::string reading(Sensor &sensor, std::mt19937 &random)
{
    std::uniform_real_distribution<double> drift(-1, 1);
    sensor.value += drift(random) * sensor.step;
    if (random() % 500 == 0 && sensor.battery > 5)
        --sensor.battery;
    char text[256];
    std::snprintf(text, sizeof text, R"({"value":%.2f,"unit":"%s","battery":%d,"ts":"%s"})", sensor.value,
                  sensor.unit.c_str(), sensor.battery, isoNow().c_str());
    return text;
}

std::string deviceStatus(int device, long uptime, std::mt19937 &random)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  R"({"online":true,"model":"GW-%d00","firmware":"2.%d.%d","uptime_s":%ld,"rssi_dbm":%d})",
                  1 + device % 3, device % 4, device % 7, uptime, -40 - static_cast<int>(random() % 40));
    return text;
}

std::string gatewayLog(long counter)
{
    return "gateway health report #" + std::to_string(counter) + "\n" +
           "  uplink: ok (ethernet, 1 Gbit/s)\n"
           "  queue: " + std::to_string(counter % 17) + " pending\n"
           "  last error: none\n"
           "end of report";
}

std::string binaryFrame(std::mt19937 &random)
{
    // A small image-like header and some noise: zero bytes and bytes that are not text.
    std::string frame("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    for (int i = 0; i < 48; ++i)
        frame.push_back(static_cast<char>(random() & 0xFF));
    return frame;
}

} // namespace

int main(int argc, char *argv[])
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--host HOST] [--port PORT] [--rate MESSAGES_PER_SECOND]\n", argv[0]);
        return 2;
    }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);

    const std::string uri = "tcp://" + options.host + ":" + std::to_string(options.port);
    mqtt::async_client client(uri, "torvik-demo-" + std::to_string(::getpid()), mqtt::create_options(MQTTVERSION_3_1_1));
    auto connectOptions = mqtt::connect_options_builder()
                              .clean_session(true)
                              .automatic_reconnect(std::chrono::seconds(1), std::chrono::seconds(4))
                              .finalize();
    try {
        client.connect(connectOptions)->wait();
    } catch (const mqtt::exception &error) {
        std::fprintf(stderr, "demo publisher: cannot connect to %s: %s\n", uri.c_str(), error.what());
        return 1;
    }

    std::mt19937 random(42);
    std::vector<Sensor> sensors = makeSensors(random);
    const int devices = 24;
    const auto start = std::chrono::steady_clock::now();
    const auto tick = std::chrono::milliseconds(20); // readings go out in 50 small batches per second
    const int perTick = std::max(1, options.rate / 50);
    auto next = start;
    long ticks = 0;
    size_t sensorIndex = 0;
    auto send = [&](const std::string &topic, const std::string &payload, bool retained) {
        if (!client.is_connected())
            return;
        try {
            client.publish(topic, payload.data(), payload.size(), 0, retained);
        } catch (const mqtt::exception &) {
            // The broker went away for a moment; automatic reconnect brings the traffic back.
        }
    };

    while (!g_stop) {
        for (int i = 0; i < perTick; ++i) {
            Sensor &sensor = sensors[sensorIndex];
            sensorIndex = (sensorIndex + 1 + random() % 7) % sensors.size();
            send(sensor.topic, reading(sensor, random), false);
        }
        const long uptime = static_cast<long>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count());
        if (ticks % 250 == 0) // every 5 s: the retained status of every device
            for (int device = 1; device <= devices; ++device)
                send("demo/devices/gw-" + std::to_string(device) + "/status", deviceStatus(device, uptime, random),
                     true);
        if (ticks % 50 == 0)
            send("demo/camera/entrance/frame", binaryFrame(random), false);
        if (ticks % 100 == 0)
            send("demo/logs/gateway", gatewayLog(ticks / 100), false);
        if (ticks % 750 == 375) // every 15 s: a burst of alarms, 1 000 messages at once
            for (int i = 0; i < 1000; ++i)
                send("demo/alarms/zone-" + std::to_string(i % 20), R"({"level":"warning","code":)" +
                                                                       std::to_string(100 + i % 9) + "}",
                     false);
        ++ticks;
        next += tick;
        std::this_thread::sleep_until(next);
    }
    try {
        client.disconnect()->wait_for(std::chrono::seconds(1));
    } catch (const mqtt::exception &) {
    }
    return 0;
}

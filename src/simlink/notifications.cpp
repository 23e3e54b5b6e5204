/*
 * Holds the notification list and its mutex, and appends copies under that mutex.
 */
#include "simlink/notifications.h"

std::mutex g_simNotificationMutex;
std::vector<SimNotification> g_simNotifications;

void gf_postSimNotification(const SimNotification& notification) {
    std::lock_guard lock(g_simNotificationMutex);
    g_simNotifications.push_back(notification);
}

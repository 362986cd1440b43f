/*
 * Keeps one borrowed host pointer. While it is null, a ConsoleServices made on first use answers
 * instead.
 */
#include "Services.h"

#include "ConsoleServices.h"

namespace {

Services* g_services = nullptr;

Services& fallback()
{
    static ConsoleServices console;
    return console;
}

}

Services& CurrentServices()
{
    return g_services ? *g_services : fallback();
}

void SetCurrentServices(Services* services)
{
    g_services = services;
}

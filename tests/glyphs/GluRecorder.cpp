/*
 * Defines the GLU tessellator entry points in the test binary so that each call can be logged and
 * then forwarded to the real function. The real function is found with dlsym(RTLD_NEXT), or else
 * in the GLU library opened directly. Each wrapper keeps that pointer in a function-local static
 * after its first use. start() clears the log and turns logging on, stop() turns it off and hands
 * the log back, and failNewTess() makes gluNewTess return null without reaching GLU.
 */
#include "GluRecorder.h"

#include <dlfcn.h>

namespace {

// Log state shared by every wrapper and by the control functions below.
bool recording = false;
bool failing = false;
std::vector<GluCall> calls;

void record(GluCall call)
{
    if (recording)
        calls.push_back(std::move(call));
}

template <typename Function>
Function real(const char* name)
{
    void* next = dlsym(RTLD_NEXT, name);
    if (!next) {
        // Where this file defines every GLU function the binary calls, an
        // optimising link leaves GLU itself out; it is opened here instead.
        static void* const glu = dlopen("libGLU.so.1", RTLD_NOW | RTLD_LOCAL);
        // The library handle is opened once and kept; RTLD_LOCAL keeps its symbols out of global
        // lookup.
        next = glu ? dlsym(glu, name) : nullptr;
    }
    return reinterpret_cast<Function>(next);
}

}

namespace glu_recorder {

void start()
{
    calls.clear();
    recording = true;
}

std::vector<GluCall> stop()
{
    recording = false;
    // start() clears the vector again, so whatever the move leaves behind never reaches the next
    // recording.
    return std::move(calls);
}

void failNewTess(bool fail)
{
    failing = fail;
}

}

GLUtesselator* GLAPIENTRY gluNewTess()
{
    record({"gluNewTess"});
    // The call is recorded before the failure, so a test sees the attempt even when no tessellator
    // comes back.
    if (failing)
        return nullptr;
    static const auto next = real<GLUtesselator* (*)()>("gluNewTess");
    return next();
}

void GLAPIENTRY gluDeleteTess(GLUtesselator* tess)
{
    record({"gluDeleteTess"});
    static const auto next = real<void (*)(GLUtesselator*)>("gluDeleteTess");
    next(tess);
}

void GLAPIENTRY gluTessCallback(GLUtesselator* tess, GLenum which, _GLUfuncptr callback)
{
    record({"gluTessCallback", which});
    static const auto next = real<void (*)(GLUtesselator*, GLenum, _GLUfuncptr)>("gluTessCallback");
    next(tess, which, callback);
}

void GLAPIENTRY gluBeginPolygon(GLUtesselator* tess)
{
    record({"gluBeginPolygon"});
    static const auto next = real<void (*)(GLUtesselator*)>("gluBeginPolygon");
    next(tess);
}

void GLAPIENTRY gluNextContour(GLUtesselator* tess, GLenum type)
{
    record({"gluNextContour", type});
    static const auto next = real<void (*)(GLUtesselator*, GLenum)>("gluNextContour");
    next(tess, type);
}

void GLAPIENTRY gluTessVertex(GLUtesselator* tess, GLdouble* location, GLvoid* data)
{
    // All three coordinates are copied at call time, so location must point at three doubles; data
    // is kept as the same pointer.
    record({"gluTessVertex", 0, {location[0], location[1], location[2]}, data});
    static const auto next = real<void (*)(GLUtesselator*, GLdouble*, GLvoid*)>("gluTessVertex");
    next(tess, location, data);
}

void GLAPIENTRY gluEndPolygon(GLUtesselator* tess)
{
    record({"gluEndPolygon"});
    static const auto next = real<void (*)(GLUtesselator*)>("gluEndPolygon");
    next(tess);
}

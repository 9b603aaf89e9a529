// The mixer's tests use the capture layer's private sound server.
#include "platform/audio/tests/support/TestSoundServer.cpp"

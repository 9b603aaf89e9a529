/*
 * Starts the program by handing the command line and the built-in services to RunProgram.
 */
#include "app/Lifetime.h"
#include "app/LifetimeServices.h"

int main(int argc, char** argv) {
  static orvane::LifetimeServices services;
  return orvane::RunProgram(argc, argv, services);
}

/*
 * Runs the program with one set of services that lives as long as the process.
 */
#include "app/main/Lifetime.h"
#include "app/services/LifetimeServices.h"

int main(int argc, char** argv) {
  static orvane::LifetimeServices services;
  return orvane::RunProgram(argc, argv, services);
}

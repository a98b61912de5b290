// Fixed values the stitcher asks for when it sizes its searches. Two pairs of
// names are one function each, so they are aliases of one address.
#include "kafre.h"

extern "C" {

int getResolutionAligningClassic(void) { return 250; }
int getResolutionAligningAdvanced(void) __attribute__((alias("getResolutionAligningClassic")));

int getResolutionAligningLens(void) { return 150; }

int getResolutionPointsSigma(void) { return 500; }
int getResolutionTunning(void) __attribute__((alias("getResolutionPointsSigma")));

int getResolutionPoints(void) { return 400; }
int getHFOVPointsSigma(void) { return 170; }
bool getNoBlackPointsSigma(void) { return true; }
double getStepAligningLens(void) { return 5.0; }
double getTunningIntervalAligningLens(void) { return 4.0; }

void getOverlapAligningClassic(int* a, int* b, int* c, int* d) {
  *a = 5;
  *b = 90;
  *c = 10;
  *d = 10;
}

void getOverlapAligningTunning(int* a, int* b) {
  *a = 5;
  *b = 5;
}

}  // extern "C"

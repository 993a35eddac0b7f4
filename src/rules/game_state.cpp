/*
 * Defines G and starts each thread's ThreadWorkingState pointer on it.
 */
#include "rules/board.h"

GameState G;
thread_local constinit WorkingState* ThreadWorkingState = &G;

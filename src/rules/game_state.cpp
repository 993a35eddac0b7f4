/*
 * Defines the global game state G that the rules code shares.
 */
#include "rules/board.h"

GameState G;

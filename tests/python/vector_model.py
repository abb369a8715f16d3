"""Many games stepped together, told plainly over glimmo.Game objects and the
games of `glimmo gen` in order, as Gymnasium's vector environments step their
environments in each autoreset mode."""

import glimmo


class PlainVector:
    def __init__(self, stream, n, mode, max_steps):
        self.stream = stream  # an iterator over the stream's games
        self.mode = mode
        self.max_steps = max_steps
        self.games = [next(stream) for _ in range(n)]
        self.steps = [0] * n
        self.awaiting = [False] * n  # next-step mode: ended at the last step

    def boards(self):
        return [game.board.tolist() for game in self.games]

    def start_again(self, i):
        self.games[i] = next(self.stream)
        self.steps[i] = 0
        self.awaiting[i] = False

    def reset(self, mask):
        for i, chosen in enumerate(mask):
            if chosen:
                self.start_again(i)

    def step(self, moves):
        """(rewards, terminated, truncated, endless, started_again, final boards
        by game); the games started again in index order."""
        n = len(self.games)
        rewards, terminated, truncated = [0] * n, [False] * n, [False] * n
        endless, started, finals = [False] * n, [False] * n, {}
        for i, move in enumerate(moves):
            if self.awaiting[i]:
                self.start_again(i)
                started[i] = True
                continue
            game = self.games[i]
            try:
                rewards[i] = game.play(move)
            except glimmo.EndlessCascadeError:
                endless[i] = True
            self.steps[i] += 1
            terminated[i] = rewards[i] == 0 or not game.has_valid_move()
            truncated[i] = (not terminated[i] and self.max_steps is not None
                            and self.steps[i] >= self.max_steps)
            if terminated[i] or truncated[i]:
                if self.mode == "same_step":
                    finals[i] = game.board.tolist()
                    self.start_again(i)
                    started[i] = True
                elif self.mode == "next_step":
                    self.awaiting[i] = True
        return rewards, terminated, truncated, endless, started, finals
